#pragma once

#include <QWidget>

class SettingsFile;

// A page of the settings dialog whose keys are read and written together,
// each absent key showing the default the paper is composed with.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void load(const SettingsFile &ini) = 0;
    // Stops at the first failed write.
    virtual bool store(SettingsFile &ini, QString *error) const = 0;
};
