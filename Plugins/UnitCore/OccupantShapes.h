#pragma once
// Shape look-ups an occupant shares with its animated shapes.
#include "Include/EngineHandles.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class cAnimShape;
class cISimHost;
class cTable;

// The folder named by a type's folder text: below the working folder, or absolute; null when
// it does not exist. Given back with the host's CloseFolder.
sFolder* OpenTypeFolder(cISimHost* host, const char* folderText);
// Loads "<file>" from the folder named by folderText (a file missing there is looked for in
// "SHAPES"); null when neither has it.
UNITCORE_API sShape_def* LoadTypeShape(cISimHost* host, const char* folderText, const char* file);
// The shape's "<mShapeFile>.FSD" from its folder, loaded on first need; null when missing.
sShape_def* LoadAnimShape(cAnimShape* shape);
// An outside shape: drawn in the outside view and not in the first-person view.
bool IsExternalShape(const cAnimShape& shape);
// The first external shape of the table in name order; with `active`, only one still active.
cAnimShape* FirstExternalShape(cTable* shapes, bool active);
