#pragma once

#include <QString>

class SettingsFile;

// How the paper is laid out beyond its fonts and question counts. Each field
// is a lumo.ini key of the same name; an absent key gives today's paper, save
// page numbers, which are on unless switched off.
struct PaperOptions
{
    bool pageNumbers = true;          // "第 X 页 共 Y 页" in the footer
    bool studentLine = false;         // 班级/姓名/考号 line under the title
    bool scoreTable = false;          // 题号/得分 table, one column per section and 总分
    bool continuousNumbering = false; // question numbers run on through the sections
    int examMinutes = 0;              // above 0: the full marks and time line
    int paperLayout = 0;              // Document::PageLayout
    bool alignOptions = false;        // option stops at quarters or halves of the column
    bool answerLines = false;         // ruled lines instead of blank ones after open questions
    int bracketWidth = 2;             // blanks inside the true/false bracket
};

// Each key read with its default; reading never fails.
PaperOptions readPaperOptions(const SettingsFile &ini);
// Writes every key in the order above; stops at the first failure.
bool writePaperOptions(SettingsFile &ini, const PaperOptions &options, QString *error = nullptr);

// The answer key and the versions of one draw, lumo.ini keys of the same
// names; absent keys give a single paper without a key, as before.
struct VersionOptions
{
    bool answerKey = false;       // the key is made as well
    bool answerAnalysis = true;   // the key gives each question's 解析
    int versions = 1;             // 1 to MaxVersions, named A, B, C...
    bool shuffleQuestions = true; // later versions reorder each section
    bool shuffleOptions = true;   // later versions reorder the options of choice questions
};

inline constexpr int MaxVersions = 26;

VersionOptions readVersionOptions(const SettingsFile &ini);
bool writeVersionOptions(SettingsFile &ini, const VersionOptions &options,
                         QString *error = nullptr);
