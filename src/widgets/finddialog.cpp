/*
 * Builds a fixed-size find box with a text field, match-case and upwards options and a status
 * line. Each search goes to the FindNext callback given at construction. The callback does the
 * moving; findNext only turns the options into its arguments and writes a not-found note when it
 * returns false. Changing the text or either option clears that note, and showForSearch clears it
 * again at the start of each new round.
 */
#include "widgets/finddialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FindDialog::FindDialog(FindNext findNext, QWidget *parent)
    : QDialog(parent)
    , m_findNext(std::move(findNext))
    , m_text(new QLineEdit(this))
    , m_matchCase(new QCheckBox(QStringLiteral("区分大小写(&C)"), this))
    , m_upwards(new QCheckBox(QStringLiteral("向上查找(&U)"), this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("查找"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setMinimumWidth(260);
    m_matchCase->setObjectName(QStringLiteral("matchCaseBox"));
    m_upwards->setObjectName(QStringLiteral("upwardsBox"));
    m_status->setObjectName(QStringLiteral("statusLabel"));
    // The searched text is shown as typed, never read as markup.
    m_status->setTextFormat(Qt::PlainText);
    // A note about the last search is stale once the search changes.
    connect(m_text, &QLineEdit::textChanged, m_status, &QLabel::clear);
    connect(m_matchCase, &QCheckBox::toggled, m_status, &QLabel::clear);
    connect(m_upwards, &QCheckBox::toggled, m_status, &QLabel::clear);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容(&N):"), m_text);
    auto *options = new QHBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_upwards);
    options->addStretch(1);
    form->addRow(QString(), options);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *next =
        buttons->addButton(QStringLiteral("查找下一个(&F)"), QDialogButtonBox::ActionRole);
    next->setObjectName(QStringLiteral("findNextButton"));
    // As the default button it is pressed by Enter in the text box, so Enter searches rather than
    // closing the dialog.
    next->setDefault(true);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(next, &QPushButton::clicked, this, &FindDialog::findNext);
    // Close and Escape both end in reject(), which hides the dialog without destroying it, so the
    // text and options remain for the next showing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    // Room for a note without the dialog growing when one appears.
    m_status->setMinimumHeight(m_status->fontMetrics().height());
    // Fixed only after the status line's minimum height is set, so the size already includes that
    // row.
    setFixedSize(sizeHint());
}

void FindDialog::setText(const QString &text)
{
    m_text->setText(text);
    m_text->selectAll();
}

void FindDialog::showForSearch()
{
    // show() alone does not bring an already open dialog in front of the grid's window; raise and
    // activateWindow do.
    show();
    raise();
    activateWindow();
    // A note from an earlier round would describe a search the user is about to replace.
    m_status->clear();
    m_text->setFocus();
    m_text->selectAll();
}

bool FindDialog::findNext()
{
    const QString text = m_text->text();
    // An empty text is not searched and writes no note; textChanged has already cleared any old
    // one.
    if (text.isEmpty())
        return false;
    // Match case maps to Qt::CaseSensitive, otherwise case is ignored. The upwards box becomes the
    // backwards argument.
    if (!m_findNext(text, m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive,
                    m_upwards->isChecked())) {
        // A long text is shortened so the note fits the fixed-size dialog.
        const QString shown =
            m_status->fontMetrics().elidedText(text, Qt::ElideMiddle, m_text->minimumWidth());
        m_status->setText(QStringLiteral("找不到“") % shown % QStringLiteral("”。"));
        return false;
    }
    // A hit removes any note left by an earlier miss.
    m_status->clear();
    return true;
}
