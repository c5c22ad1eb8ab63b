#pragma once
// A plug-in's answer to an interface id, typed: null when the plug-in is missing or gives none.
// No reference is added; a caller that keeps the answer adds one.
#include "Include/cIPlugin.h"

template <class tInterface>
tInterface* AnswerOf(cIPlugin* plugin, const GUID& id) {
    void* answer = nullptr;
    if (!plugin || plugin->QueryInterface(id, &answer) == 0) return nullptr;
    return static_cast<tInterface*>(answer);
}

// Whether the plug-in gives an object for id.
inline bool Answers(cIPlugin* plugin, const GUID& id) {
    return AnswerOf<void>(plugin, id) != nullptr;
}
