// Window classes: a name, a procedure and the brush that erasing paints with.
#include "Platform/Window/WindowState.h"

// Keeps the table of window classes, keyed by the lower-cased name so that registering and
// unregistering agree whatever the case. A name already present is refused, not replaced, and a
// class stays in the table while its record still counts windows.
bool win_register_class(const sWin_class* cls) {
    if (!cls || !cls->name || !*cls->name || !cls->proc) return false;
    sWin_state& s = win_state();
    std::string key = win_lower(cls->name);
    if (s.classes.count(key)) return false;
    auto record = std::make_unique<sWin_class_record>();
    record->name = cls->name;
    record->proc = cls->proc;
    record->style = cls->style;
    record->brushRgb = cls->brushRgb;
    s.classes.emplace(std::move(key), std::move(record));
    return true;
}

bool win_unregister_class(const char* name) {
    sWin_state& s = win_state();
    auto found = s.classes.find(win_lower(name));
    if (found == s.classes.end() || found->second->windows > 0) return false;
    s.classes.erase(found);
    return true;
}
