#pragma once
// The module's own values: the folder GetPlugin was given and the hook pointer.
class cFrontEnd;
class cFrontEndFactory;

const char* FrontEndFolder();  // empty before the first GetPlugin
void ForgetFrontEndFactory(const cFrontEndFactory* factory);
void SetFrontEndHook(cFrontEnd* frontEnd);
cFrontEnd* GetFrontEndHook();
