#pragma once

#include "compose/settingsfile.h"

#include <optional>

class Document;

// A font of the paper: the prefix of its keys, the settings dialog's caption
// for it, and the compose command's defaults.
struct PaperFont
{
    const char16_t *prefix;
    const char16_t *caption;
    int defaultSize;
    const char16_t *defaultName;
};

inline constexpr PaperFont TitleFont{u"fGYMC", u"纲要/试卷名称", 16, u"黑体"};
inline constexpr PaperFont ExamInfoFont{u"fKSXX", u"考试信息", 12, u"楷体"};
inline constexpr PaperFont HeadingFont{u"ftmlx", u"题型", 12, u"黑体"};
inline constexpr PaperFont QuestionFont{u"ftmnr", u"题目内容", 9, u"宋体"};

// Reads a font's size and face (in that order), then its colour and style,
// and sets them on the document; the style read, or nothing when the size
// is one no word processor takes (*error says so).
std::optional<FontStyles> setFont(Document &document, const SettingsFile &ini,
                                  const PaperFont &font, QString *error);
