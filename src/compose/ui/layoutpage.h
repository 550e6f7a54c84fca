#pragma once

#include "compose/ui/settingspage.h"

struct PaperOptions;

// The settings dialog's page "版式": how the paper is laid out. Each field's
// object name is its settings key.
class LayoutPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit LayoutPage(QWidget *parent = nullptr);

    void load(const SettingsFile &ini) override;
    bool store(SettingsFile &ini, QString *error) const override;

private:
    void setOptions(const PaperOptions &options);
    PaperOptions options() const;
};
