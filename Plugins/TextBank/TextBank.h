#pragma once
// The string table's plug-in. Its objects have no operations of their own: the host keeps the
// text object for the whole run, which keeps this module, and so the table, loaded. Texts are
// read through the module's published table (StringTable.cpp) by the sentence builder.
#include "Include/cITextBank.h"

class cTextBankFactory : public cITextBankFactory {
  public:
    explicit cTextBankFactory(cISimHost* host);
    ~cTextBankFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Create(cITextBank** out) override;
};

class cTextBank : public cITextBank {
  public:
    explicit cTextBank(cISimHost* host);
    ~cTextBank() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
};
