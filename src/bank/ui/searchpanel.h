#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;
class QLineEdit;
class QToolButton;

// The bar above the grid: text typed here is searched in every cell. The
// text is handed on once typing pauses (or at once on Enter), so a large bank
// is not searched on every key.
class SearchPanel : public QFrame
{
    Q_OBJECT

public:
    explicit SearchPanel(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    // The number of questions the grid lists.
    void setCount(int count);

signals:
    void searchRequested(const QString &text);
    void findDialogRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void emitSearch();

    QLineEdit *m_edit;
    QToolButton *m_find;
    QLabel *m_count;
    QTimer m_pause;
    QString m_lastSearched;
};
