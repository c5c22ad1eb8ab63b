#pragma once
// The two values every PaneKit object reads: the host it calls and the folder its images and
// font files come from. One of each per module that links this code.
class cISimHost;

bool SetHost(cISimHost* host);  // releases the host held so far; takes a reference on the new one
cISimHost* GetHost();           // null before SetHost
bool SetPluginDir(const char* folder);  // false for null; frees the copy held so far
const char* GetPluginDir();             // null before SetPluginDir
void ReleaseModuleGlobals();            // frees the folder and releases the host
