#pragma once
// Named sections of code: how often each was begun and how long it ran in all. Sections are
// named by joining a class label and a method label ("SimHost::" "AppFrame()"). Begin and End
// are not paired: a second Begin restarts the section's clock, and every End adds the time
// since the last Begin. The main thread and the plug-in load thread both profile, so every
// operation takes the profiler's lock.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class cProfiler {
  public:
    void Begin(const char* name);
    void End(const char* name);      // a name never begun is added with no calls and no time
    int32_t Time(const char* name);  // total milliseconds; a name never begun is added, 0
    // Writes the report above the reports already in the file. When the new file cannot be
    // written the old one is left as it was, and the answer is false with errno set. An old
    // file that cannot be read whole is never replaced: it is kept aside, under a name no later
    // report takes, and *keptAside says so in words ("<file> ... kept as <name>").
    bool Report(const char* fileName, std::string* keptAside = nullptr);

  private:
    struct sSection {
        int32_t calls = 0;
        uint32_t startMs = 0;  // clock at the last Begin
        int32_t totalMs = 0;
    };
    sSection& Find(const char* name);  // added zeroed when missing; lock held

    std::mutex mLock;
    // std::string compares byte by byte, so the report lists upper-case before lower-case.
    std::map<std::string, sSection> mSections;
};
