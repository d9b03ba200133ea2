/*
 * Holds the constant table that ties widgets of the configuration dialog to fields of the settings
 * record, and checks at compile time that each row is consistent in itself. A Radio row and its
 * RadioOff partner name the same bool, so the pair shares one key. The code here touches no widget
 * and reads no setting: a caller gets a read-only view of the table from configBindings() and
 * walks it in order.
 */
#include "dialogs/ConfigBindings.h"

#include <QCoreApplication>

#include <algorithm>

namespace
{
using B = ConfigBinding;

// One row per widget, grouped by tab. The dialog fills the widgets in this order; checking a
// radio unchecks the others of its group, whose keys follow as after a click.
constexpr ConfigBinding bindings[] = {
    // General 1
    {"sel_dirs", &Settings::select_directories, B::Radio},
    {"sel_files", &Settings::select_directories, B::RadioOff},
    {"rmouse_sel", &Settings::rmouse_selects, B::Check},
    {"insert_sel", &Settings::insert_selects, B::Check},
    {"cmouse_sel", &Settings::cmouse_selects, B::Check},
    {"smouse_sel", &Settings::smouse_selects, B::Check},
    {"html_rep", &Settings::html_report, B::Check},
    {"collect_dbg", &Settings::collect_debug, B::Check},
    {"conf_dir", &Settings::conf_non_empty_dirs, B::Check},
    {"conf_over", &Settings::conf_overwrite, B::Check},
    {"conf_exit", &Settings::conf_exit, B::Check},
    {"conf_max", &Settings::conf_max_files, B::Spin},
    // General 2
    {"log_disapp", &Settings::log_disappears, B::Check},
    {"show_covers", &Settings::show_covers, B::Check},
    {"f9_lrf", &Settings::f9_lrf, B::Radio},
    {"f9_epub", &Settings::f9_lrf, B::RadioOff},
    {"hide_files", &Settings::hide_files, B::Text},
    // Colours
    {"reg_fg", &Settings::reg_fg_color, B::Colour},
    {"reg_bg", &Settings::reg_bg_color, B::Colour},
    {"sel_fg", &Settings::sel_fg_color, B::Colour},
    {"sel_bg", &Settings::sel_bg_color, B::Colour},
    {"nf_reg_fg", &Settings::nf_reg_fg_color, B::Colour},
    {"nf_reg_bg", &Settings::nf_reg_bg_color, B::Colour},
    {"nf_sel_fg", &Settings::nf_sel_fg_color, B::Colour},
    {"nf_sel_bg", &Settings::nf_sel_bg_color, B::Colour},
    {"ord_unchanged", &Settings::ord_unchanged_color, B::Colour},
    {"ord_changed", &Settings::ord_changed_color, B::Colour},
    // External tools
    {"fb2viewer_l", &Settings::fb2_viewer, B::Executable, 0, "fb2_ok", "fb2viewer_browse",
     QT_TRANSLATE_NOOP("Config", "FB2 Viewer")},
    {"lrfviewer_l", &Settings::lrf_viewer, B::Executable, 0, "lrf_ok", "lrfviewer_browse",
     QT_TRANSLATE_NOOP("Config", "LRF Viewer")},
    // eBook
    {"dir_rules", &Settings::coll_names_replacement, B::Rule, 0},
    {"dir_case", &Settings::repl_casesensitive, B::Check},
    {"dir_greedy", &Settings::repl_greedy, B::Check},
    {"fb2_patt", &Settings::fb2_pattern, B::Text},
    {"tr_author", &Settings::translit_author, B::Check},
    {"tr_title", &Settings::translit_title, B::Check},
    {"tr_clear", &Settings::translit_clear, B::Check},
    // Collections
    {"root_prs", &Settings::root_prs, B::Text},
    {"root_sd", &Settings::root_sd, B::Text},
    {"concat", &Settings::concatenate, B::Check},
    {"concat_s", &Settings::concatenate_separator, B::Text},
    {"others_s", &Settings::create_others, B::Check},
    {"others_prs", &Settings::others_prsname, B::Text},
    {"others_sd", &Settings::others_sdname, B::Text},
    {"coll_enum", &Settings::enumerate_collections, B::Check},
    {"coll_empty", &Settings::create_empty_collections, B::Check},
    {"coll_dummy", &Settings::dummy_books_in_empty_collections, B::Check},
    // Sort
    {"sorder_a", &Settings::sort_order_asc, B::Radio},
    {"sorder_d", &Settings::sort_order_asc, B::RadioOff},
    {"s1_a", &Settings::sort1_author, B::SortCriterion},
    {"s1_t", &Settings::sort1_title, B::SortCriterion},
    {"s1_d", &Settings::sort1_date, B::SortCriterion},
    {"s1_re", &Settings::s1_sort_replacement, B::Rule, 1},
    {"s1_cs", &Settings::s1_casesensitive, B::Check},
    {"s1_gr", &Settings::s1_greedy, B::Check},
    {"s2_a", &Settings::sort2_author, B::SortCriterion},
    {"s2_t", &Settings::sort2_title, B::SortCriterion},
    {"s2_d", &Settings::sort2_date, B::SortCriterion},
    {"s2_re", &Settings::s2_sort_replacement, B::Rule, 2},
    {"s2_cs", &Settings::s2_casesensitive, B::Check},
    {"s2_gr", &Settings::s2_greedy, B::Check},
    {"s3_a", &Settings::sort3_author, B::SortCriterion},
    {"s3_t", &Settings::sort3_title, B::SortCriterion},
    {"s3_d", &Settings::sort3_date, B::SortCriterion},
    {"s3_re", &Settings::s3_sort_replacement, B::Rule, 3},
    {"s3_cs", &Settings::s3_casesensitive, B::Check},
    {"s3_gr", &Settings::s3_greedy, B::Check},
    // EPUB
    {"epub_tmp_l", &Settings::epub_tmp_dir, B::Directory, 0, "epub_tmp_ok", "epub_tmp_browse",
     QT_TRANSLATE_NOOP("Config", "EPUB temp. directory")},
    // FB2LRF 1
    {"fb2lrf_l", &Settings::fb2lrf, B::Executable, 0, "fb2lrf_ok", "fb2lrf_browse",
     QT_TRANSLATE_NOOP("Config", "FB2LRF convertor")},
    {"fb2styles_l", &Settings::fb2lrf_styles_file, B::ReadableFile, 0, "fb2styles_ok",
     "fb2styles_browse", QT_TRANSLATE_NOOP("Config", "FB2LRF styles file")},
    {"fb2lrf_tmp_l", &Settings::fb2lrf_tmp_dir, B::Directory, 0, "fb2lrf_tmp_ok",
     "fb2lrf_tmp_browse", QT_TRANSLATE_NOOP("Config", "FB2LRF temp. directory")},
    {"fb2lrf_utmp", &Settings::fb2lrf_usetmp, B::Check},
    {"fb2lrf_cmd", &Settings::fb2lrf_cmd, B::CommandLine, 0, "fb2lrf_cmd_ok"},
    // FB2LRF 2
    {"fb2lrf_scmd", &Settings::fb2lrf_show_cmd, B::Check},
    {"fb2lrf_serr", &Settings::fb2lrf_show_on_error, B::Check},
    {"fb2lrf_drv", &Settings::fb2lrf_virt_drive, B::Text},
    {"fb2lrf_env", &Settings::fb2lrf_env, B::Environment, 0, "fb2lrf_env_ok"},
    {"fb2lrf_ovr", &Settings::fb2lrf_override_env, B::Check},
};

// A row whose kind does not fit its key's type, or a checked field without its indicator, does
// not compile.
constexpr bool fits(const ConfigBinding& b)
{
    // There is no default, so a compiler that warns about unhandled enumerators can point here
    // when a kind is added. A kind without a case falls through to the last return and stops the
    // build as soon as a row uses it.
    switch (b.kind) {
    // These four kinds show a yes/no state, so the key must point to a bool. RadioOff needs no
    // type of its own: f9_epub shows the same f9_lrf as its partner, inverted.
    case B::Check:
    case B::Radio:
    case B::RadioOff:
    case B::SortCriterion:
        // The type of the member pointer alone decides which alternative the variant holds.
        // Binding conf_max_files as a Check would store an int Settings::* and give false here.
        return std::holds_alternative<bool Settings::*>(b.key);
    case B::Spin:
        return std::holds_alternative<int Settings::*>(b.key);
    case B::Colour:
        return std::holds_alternative<Rgb Settings::*>(b.key);
    // Only the key's type is tested for a Rule. Its level is not, so a wrong number in a new row
    // compiles and has to be caught by eye.
    case B::Text:
    case B::Rule:
        return std::holds_alternative<QString Settings::*>(b.key);
    case B::Executable:
    case B::ReadableFile:
    case B::Directory:
    case B::CommandLine:
    case B::Environment:
        // The two negations compare null tests, so browse and what must be given together or left
        // out together. fb2viewer_l has both (false == false) and fb2lrf_cmd has neither (true ==
        // true); a Browse button without its text gives false == true and fails.
        return std::holds_alternative<QString Settings::*>(b.key) && b.indicator &&
               !b.browse == !b.what;
    }
    // Reached only by a kind that has no case above; false makes it a build error.
    return false;
}
// This needs both the table and fits to be constexpr. Once it holds, code that walks the table can
// take from the key the alternative that belongs to the row's kind without testing for a mismatch
// at run time.
static_assert(std::ranges::all_of(bindings, fits));
} // namespace

// The span refers to the table itself, which has static storage duration, so it stays valid for
// the whole run and copying it copies no rows.
std::span<const ConfigBinding> configBindings()
{
    // The array converts to a span together with its length, so an added row reaches the callers
    // with no count to update.
    return bindings;
}
