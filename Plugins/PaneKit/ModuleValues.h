#pragma once
// The two values every PaneKit object reads: the host it calls and the folder its images and
// font files come from. One of each per module that links this code.
#include <string>

class cISimHost;

bool SetHost(cISimHost* host);  // releases the host held so far; takes a reference on the new one
cISimHost* GetHost();           // null before SetHost
bool SetPluginDir(const char* folder);  // false for null; frees the copy held so far
const char* GetPluginDir();             // null before SetPluginDir
void ReleaseModuleGlobals();            // frees the folder and releases the host

// A file of the module's folder that cannot be used, so that text or a picture is missing: the
// line "<folder>/<name>: <problem>" on the standard error, once per file for the run, and the
// same line among the host's notices over the pages. False when the file was told already.
bool ReportPluginFile(const std::string& name, const std::string& problem);
