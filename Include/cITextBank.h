#pragma once
// The string table's object. It has no operations of its own: the host keeps it for the whole
// run so that the table's module stays loaded; texts are read by id through the sentence
// builder.
#include "Include/cIPlugin.h"

class cITextBank : public cIPlugin {};

class cITextBankFactory : public cIPlugin {
  public:
    virtual bool Create(cITextBank** out) = 0;  // false: *out null
};
