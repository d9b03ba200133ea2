#pragma once

// The one table of settings keys: X(type, key, default). It drives the fields of Settings,
// setDefaults, load, store, export and the debug listing, so a key is written once here.
// Keys whose stored form differs from their field (fb2lrf_env, EPUB_styles) are handled by name
// in Settings.cpp.
#define QUIREBAY_SETTINGS_KEYS(X)                                                                  \
    X(bool, cmouse_selects, true)                                                                  \
    X(bool, rmouse_selects, true)                                                                  \
    X(bool, smouse_selects, true)                                                                  \
    X(bool, insert_selects, true)                                                                  \
    X(bool, select_directories, true)                                                              \
    X(bool, html_report, false)                                                                    \
    X(bool, log_disappears, true)                                                                  \
    X(bool, collect_debug, false)                                                                  \
    X(bool, conf_non_empty_dirs, true)                                                             \
    X(bool, conf_overwrite, true)                                                                  \
    X(bool, conf_exit, true)                                                                       \
    X(int, conf_max_files, 100)                                                                    \
    X(bool, f9_lrf, false)                                                                         \
    X(QString, hide_files, QStringLiteral(".*,*.tmp"))                                             \
    X(QString, fb2_pattern, QStringLiteral("*.fb2,*.fb2.zip"))                                     \
    X(QString, lrf_viewer, QStringLiteral("/usr/bin/lrfviewer"))                                   \
    X(QString, fb2_viewer, QStringLiteral("/usr/bin/fbreader"))                                    \
    X(Rgb, reg_fg_color, Rgb::of(0, 0, 0))                                                         \
    X(Rgb, reg_bg_color, Rgb::of(255, 255, 255))                                                   \
    X(Rgb, sel_fg_color, Rgb::of(255, 0, 0))                                                       \
    X(Rgb, sel_bg_color, Rgb::of(255, 255, 255))                                                   \
    X(Rgb, nf_reg_fg_color, Rgb::of(128, 128, 128))                                                \
    X(Rgb, nf_reg_bg_color, Rgb::of(196, 196, 196))                                                \
    X(Rgb, nf_sel_fg_color, Rgb::of(128, 0, 0))                                                    \
    X(Rgb, nf_sel_bg_color, Rgb::of(196, 196, 196))                                                \
    X(Rgb, ord_unchanged_color, Rgb::of(128, 255, 128))                                            \
    X(Rgb, ord_changed_color, Rgb::of(255, 128, 128))                                              \
    X(QString, root_prs, QStringLiteral("database/media/books"))                                   \
    X(QString, root_sd, QStringLiteral("Sony Reader/database/media/books"))                        \
    X(QString, coll_names_replacement, QStringLiteral("s/_/ /"))                                   \
    X(bool, repl_casesensitive, true)                                                              \
    X(bool, repl_greedy, true)                                                                     \
    X(bool, translit_clear, true)                                                                  \
    X(bool, translit_author, false)                                                                \
    X(bool, translit_title, false)                                                                 \
    X(bool, concatenate, false)                                                                    \
    X(QString, concatenate_separator, QStringLiteral("/"))                                         \
    X(bool, create_others, true)                                                                   \
    X(QString, others_prsname, QStringLiteral("_Others_PRS"))                                      \
    X(QString, others_sdname, QStringLiteral("_Others_PRS"))                                       \
    X(bool, enumerate_collections, false)                                                          \
    X(bool, create_empty_collections, false)                                                       \
    X(bool, dummy_books_in_empty_collections, false)                                               \
    X(bool, sort_order_asc, true)                                                                  \
    X(bool, sort1_author, true)                                                                    \
    X(bool, sort1_title, false)                                                                    \
    X(bool, sort1_date, false)                                                                     \
    X(bool, sort2_author, false)                                                                   \
    X(bool, sort2_title, true)                                                                     \
    X(bool, sort2_date, false)                                                                     \
    X(bool, sort3_author, false)                                                                   \
    X(bool, sort3_title, false)                                                                    \
    X(bool, sort3_date, true)                                                                      \
    X(QString, s1_sort_replacement, QString())                                                     \
    X(bool, s1_casesensitive, true)                                                                \
    X(bool, s1_greedy, true)                                                                       \
    X(QString, s2_sort_replacement, QString())                                                     \
    X(bool, s2_casesensitive, true)                                                                \
    X(bool, s2_greedy, true)                                                                       \
    X(QString, s3_sort_replacement, QString())                                                     \
    X(bool, s3_casesensitive, true)                                                                \
    X(bool, s3_greedy, true)                                                                       \
    X(QString, epub_tmp_dir, QDir::tempPath())                                                     \
    X(QString, EPUB_styles, defaultStyleSheet())                                                   \
    X(QString, fb2lrf, QString())                                                                  \
    X(QString, fb2lrf_cmd, QStringLiteral("%FB2LRF -p -x %INP %OUT"))                              \
    X(QString, fb2lrf_styles_file, QString())                                                      \
    X(QString, fb2lrf_tmp_dir, QDir::tempPath())                                                   \
    X(bool, fb2lrf_usetmp, true)                                                                   \
    X(bool, fb2lrf_show_cmd, true)                                                                 \
    X(bool, fb2lrf_show_on_error, false)                                                           \
    X(QString, fb2lrf_virt_drive, QString())                                                       \
    X(QString, fb2lrf_env, QStringLiteral("LANG=ru_RU.UTF-8\nLC_ALL=ru_RU.UTF-8"))                 \
    X(bool, fb2lrf_override_env, true)                                                             \
    X(bool, show_covers, true)                                                                     \
    X(int, current_index, 0)
