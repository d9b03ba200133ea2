#pragma once

#include "settings/Settings.h"

#include <span>
#include <variant>

// A field of the settings record, typed as the record declares it.
using ConfigKey =
    std::variant<bool Settings::*, int Settings::*, QString Settings::*, Rgb Settings::*>;

// One widget of the configuration dialog and the key it shows. The dialog fills the widget from
// the key, and the widget writes the key back as it changes.
struct ConfigBinding {
    enum Kind {
        Check,         // check box
        Radio,         // radio button: checked sets the key
        RadioOff,      // the other radio of a pair: checked while the key is false
        SortCriterion, // radio of a sort level: the sort set-up is checked after it
        Text,          // line edit
        Spin,          // spin box
        Colour,        // push button drawn in the colour; a click offers another
        // Path fields: the key holds the text only while it passes the check, the indicator
        // shows the verdict.
        Executable,
        ReadableFile,
        Directory,
        CommandLine,
        Rule,        // replacement rule; an invalid one holds the OK button back
        Environment, // plain text of VAR=VALUE lines; likewise, and it has an indicator
    };

    const char* widget; // object name in Config.ui
    ConfigKey key;
    Kind kind;
    // Rule: 0 for the collection names, 1..3 for a sort level.
    int level = 0;
    // Path fields and the environment: the OK/NA label. Path fields: the Browse button and what
    // its file dialog asks for (translated in the context "Config").
    const char* indicator = nullptr;
    const char* browse = nullptr;
    const char* what = nullptr;

    constexpr bool isPathField() const
    {
        return kind == Executable || kind == ReadableFile || kind == Directory ||
               kind == CommandLine;
    }
};

// Every binding, in the order the dialog fills its widgets.
std::span<const ConfigBinding> configBindings();
