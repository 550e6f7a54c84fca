/*
 * Builds the search bar over the grid and turns typing into searchRequested signals. Each edit
 * restarts a 300 ms single-shot timer. Its timeout, Enter, an empty text and setText all go
 * through emitSearch. emitSearch stops the timer and emits only when the text differs from the
 * last one emitted, so a pause followed by Enter gives one search, not two. An event filter on the
 * line edit makes Escape clear non-empty text, and that clear then reaches emitSearch through
 * textChanged.
 */
#include "bank/ui/searchpanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

SearchPanel::SearchPanel(QWidget *parent)
    : QFrame(parent)
    , m_edit(new QLineEdit(this))
    , m_find(new QToolButton(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("searchPanel"));
    setAutoFillBackground(true);

    auto *label = new QLabel(QStringLiteral("搜索:"), this);
    m_edit->setObjectName(QStringLiteral("searchText"));
    m_edit->setAccessibleName(QStringLiteral("搜索"));
    m_edit->setAccessibleDescription(QStringLiteral("只列出含有这段文字的题目"));
    label->setBuddy(m_edit);
    m_edit->setPlaceholderText(QStringLiteral("在所有单元格中查找，按回车立即搜索"));
    m_edit->setClearButtonEnabled(true);
    m_edit->addAction(QIcon(QStringLiteral(":/icons/search.svg")), QLineEdit::LeadingPosition);
    m_edit->setMaximumWidth(360);
    m_edit->setMinimumWidth(200);
    m_edit->installEventFilter(this);

    m_find->setObjectName(QStringLiteral("findButton"));
    m_find->setText(QStringLiteral("查找..."));
    m_find->setToolTip(QStringLiteral("查找单元格 (Ctrl+F)"));
    m_find->setAccessibleName(QStringLiteral("查找"));
    m_find->setAccessibleDescription(m_find->toolTip());
    m_find->setAutoRaise(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);
    layout->addWidget(label);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_find);
    layout->addStretch(1);
    m_count->setObjectName(QStringLiteral("countLabel"));
    m_count->setAccessibleName(QStringLiteral("列出的题数"));
    layout->addWidget(m_count);

    m_pause.setSingleShot(true);
    m_pause.setInterval(300);
    connect(&m_pause, &QTimer::timeout, this, &SearchPanel::emitSearch);
    // textEdited fires only for user typing, so each key restarts the pause and only the last key
    // of a burst leads to a search.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_pause.start(); });
    // The clear button changes the text without an edit.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // An empty text is searched at once rather than after the pause, whether it came from the
        // clear button, Escape or code.
        if (text.isEmpty())
            emitSearch();
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &SearchPanel::emitSearch);
    connect(m_find, &QToolButton::clicked, this, &SearchPanel::findDialogRequested);
}

QString SearchPanel::text() const
{
    return m_edit->text();
}

void SearchPanel::setText(const QString &text)
{
    m_edit->setText(text);
    // setText does not fire textEdited, so the search is emitted here directly; a text equal to
    // the last search emits nothing.
    emitSearch();
}

void SearchPanel::setCount(int count)
{
    m_count->setText(QStringLiteral("共 %1 题").arg(count));
}

void SearchPanel::emitSearch()
{
    // Stopping the timer keeps an Enter or a clear during the pause from being followed by a
    // second timeout.
    m_pause.stop();
    const QString text = m_edit->text();
    if (text == m_lastSearched)
        return;
    m_lastSearched = text;
    emit searchRequested(text);
}

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Escape is swallowed only when there is text to clear; otherwise the event goes on to the
    // line edit as usual.
    if (watched == m_edit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_edit->text().isEmpty()) {
        m_edit->clear();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
