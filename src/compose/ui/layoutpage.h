#pragma once

#include <QWidget>

struct PaperOptions;

// The settings dialog's page "版式": how the paper is laid out. Each field's
// object name is its settings key.
class LayoutPage : public QWidget
{
    Q_OBJECT

public:
    explicit LayoutPage(QWidget *parent = nullptr);

    void setOptions(const PaperOptions &options);
    PaperOptions options() const;
};
