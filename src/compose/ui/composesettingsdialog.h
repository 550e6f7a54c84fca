#pragma once

#include "bank/question.h"

#include <QDialog>

#include <array>
#include <optional>

class DisplayBox;
class FontLabel;
class IntegerEdit;
class QLabel;
class QTabWidget;
class QuestionBank;
class QuotaPage;
class SettingsFile;
struct TypeCount;

// The composition settings dialog ("组卷选项"). It loads every field from the
// settings file and the per-type counts from the bank when it is made, shows
// the resulting question counts and points as the user types, and writes the
// fields back only on OK. Each field's object name is its settings key.
class ComposeSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    ComposeSettingsDialog(QuestionBank &bank, SettingsFile &ini, QWidget *parent = nullptr);

private:
    void loadSettings();
    void updateTotals();
    void chooseFont(FontLabel *label);
    void saveSettings();

    QWidget *createGeneralPage();
    QWidget *createCountsPage();

    void loadField(QWidget *field);
    bool storeField(QWidget *field, QString *error);
    using CountQuery = std::optional<QList<TypeCount>> (QuestionBank::*)(QString *) const;
    bool loadCounts(CountQuery query, const std::array<DisplayBox *, QuestionTypeCount> &boxes);
    void markShortRandomCounts();

    QuestionBank &m_bank;
    SettingsFile &m_ini;

    QTabWidget *m_page = nullptr;
    QuotaPage *m_quotaPage = nullptr;
    QWidget *m_generalPage = nullptr;
    // Every stored field, in loading order.
    QList<QWidget *> m_fields;
    std::array<DisplayBox *, QuestionTypeCount> m_all{};
    std::array<DisplayBox *, QuestionTypeCount> m_fixed{};
    std::array<IntegerEdit *, QuestionTypeCount> m_random{};
    std::array<DisplayBox *, QuestionTypeCount> m_count{};
    std::array<IntegerEdit *, QuestionTypeCount> m_score{};
    std::array<DisplayBox *, QuestionTypeCount> m_points{};
    DisplayBox *m_totalCount = nullptr;
    DisplayBox *m_totalPoints = nullptr;
    QLabel *m_shortNote = nullptr;
    bool m_allCountsKnown = false;
};
