#pragma once

class QuestionBank;
class QWidget;
class SettingsFile;

// The 组卷 command: the settings dialog, then the paper typed into a new
// document that opens in the word processor, untitled and unsaved. Every
// failure is shown in a message box; the bank is only read.
void runComposeCommand(QWidget *parent, QuestionBank &bank, SettingsFile &ini);
