#pragma once
// The fonts of the plug-in folder, loaded once from "FontDescriptionList.fdl" and kept by id.
// One instance per module, made with the window manager; used on the main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Plugins/PaneKit/Font.h"

class cFontManager {
  public:
    virtual ~cFontManager();

    static bool CreateInstance();  // false when the instance exists already
    static void DestroyInstance();
    static cFontManager* Instance();  // null when none
    static bool GetInstance(cFontManager** out);

    cFont* GetFont(int32_t id) const;               // lent, null when no font has the id
    void GetFonts(std::vector<cFont*>* out) const;  // in id order
    // False when the list cannot be read; fonts that do not load are left out, and of two
    // fonts with one id the first stays.
    bool LoadFontList();
    void Clear();

    bool MeasureLine(int32_t id, int32_t hAlign, const std::string& text, int32_t* width);
    void DrawLine(int32_t id, int32_t hAlign, int32_t vAlign, const std::string& text,
                  cSurface* target, const sTextBox& box, const sTextBox& clearBox,
                  const sColor& colour);
    void DrawBox(int32_t id, int32_t hAlign, int32_t vAlign, const std::string& text,
                 cSurface* target, const sTextBox& box, const sTextBox& clearBox,
                 const sColor& colour);
    bool MeasureBox(int32_t id, int32_t hAlign, const std::string& text, int32_t width,
                    int32_t* height);

    // The same on 16-bit text.
    bool MeasureLine(int32_t id, int32_t hAlign, const std::u16string& text, int32_t* width);
    void DrawLine(int32_t id, int32_t hAlign, int32_t vAlign, const std::u16string& text,
                  cSurface* target, const sTextBox& box, const sTextBox& clearBox,
                  const sColor& colour);
    void DrawBox(int32_t id, int32_t hAlign, int32_t vAlign, const std::u16string& text,
                 cSurface* target, const sTextBox& box, const sTextBox& clearBox,
                 const sColor& colour);
    bool MeasureBox(int32_t id, int32_t hAlign, const std::u16string& text, int32_t width,
                    int32_t* height);

    bool mLoaded = false;
    std::map<int32_t, std::unique_ptr<cFont>> mFonts;

  private:
    cFontManager();
};

inline constexpr const char* kFontListFile = "FontDescriptionList.fdl";
