#pragma once

#include "compose/docxwriter.h"

#include <QList>
#include <QString>

class QuestionBank;
struct ComposedPapers;
class QWidget;
class SettingsFile;

// The 组卷 command: the settings dialog, then the paper typed into a new
// document that opens in the word processor, untitled and unsaved. Without a
// word processor the paper can be saved to a file instead. Every failure is
// shown in a message box; the bank is only read. Gives what became of the
// paper, for the status bar.
QString runComposeCommand(QWidget *parent, QuestionBank &bank, SettingsFile &ini);

// Every version, then the key, under the paper's name (试卷-A.docx,
// 试卷-B.docx..., 试卷-参考答案.docx), in the order they open.
QList<DocxFile> paperFiles(const ComposedPapers &papers, const QString &paper);

// The box shown when there is no word processor: what to install.
inline const QString NoWordProcessorText =
    QStringLiteral("未找到文字处理程序：请安装 LibreOffice Writer（或 WPS）");
