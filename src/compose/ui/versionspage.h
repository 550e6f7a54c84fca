#pragma once

#include "compose/ui/settingspage.h"

struct VersionOptions;

// The settings dialog's page "答案与版本": the answer key and the A/B
// versions of a paper. Each field's object name is its settings key.
class VersionsPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit VersionsPage(QWidget *parent = nullptr);

    void load(const SettingsFile &ini) override;
    bool store(SettingsFile &ini, QString *error) const override;

private:
    void setOptions(const VersionOptions &options);
    VersionOptions options() const;
};
