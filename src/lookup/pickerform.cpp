/*
 * Carries one showing of a picker from filling its list to handing back a code. showEvent()
 * empties the last choice and has the subclass fill the list through openList() and reopen();
 * choose() copies the result field of the current record and accepts; hideEvent() closes the
 * dataset. The choice is kept as a separate string, so a caller can still read it after the list
 * is closed. When a dialog answerer is present, exec() passes the whole exchange to it.
 */
#include "lookup/pickerform.h"

#include "data/dataset.h"
#include "locale/FarDialogs.h"
#include "lookup/pickergrid.h"
#include "widgets/dialogprompt.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TPickerForm::TPickerForm(const WindowContext &context, QWidget *parent, const QString &resultField,
                         const QString &datasetName, const QList<TDataColumn> &columns,
                         const QList<int> &widths)
    : TListWindow(parent), m_context(context), m_resultField(resultField)
{
    // Set before the grid is made, because makeGrid() computes the row height from the font the
    // grid has at that moment.
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPixelSize(15);
    setFont(tahoma);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    codeGrid = picker::makeGrid(this);
    connect(codeGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { titleClick(section); });
    connect(codeGrid, &QAbstractItemView::doubleClicked, this, [this] { choose(); });
    // makeList() also fills in m_model, which is passed by reference. Dataset and model are
    // children of this window and go with it.
    m_data = picker::makeList(this, codeGrid, m_context.connection(), m_model, datasetName, columns,
                              widths);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(u"Panel2"_s);
    bottom->setFrameShape(QFrame::StyledPanel);
    auto *buttonRow = new QHBoxLayout(bottom);
    buttonRow->setContentsMargins(6, 6, 6, 6);
    chooseButton = new QPushButton(u"انتخاب"_s, bottom);
    chooseButton->setObjectName(u"Button1"_s);
    cancelButton = new QPushButton(u"انصراف"_s, bottom);
    cancelButton->setObjectName(u"Button2"_s);
    cancelButton->setAutoDefault(false);
    for (QPushButton *button : {chooseButton, cancelButton})
        button->setMinimumWidth(100);
    buttonRow->addStretch(1);
    buttonRow->addWidget(chooseButton);
    buttonRow->addSpacing(12);
    buttonRow->addWidget(cancelButton);
    buttonRow->addStretch(1);
    connect(chooseButton, &QPushButton::clicked, this, [this] { choose(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        m_chosen.clear();
        reject();
    });

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(4);
    m_layout->addWidget(codeGrid, 1);
    m_layout->addWidget(bottom);
}

void TPickerForm::setTopPanel(QWidget *panel)
{
    // Index 0 puts the panel above the grid, which keeps the stretch and so takes the spare
    // height.
    m_layout->insertWidget(0, panel);
}

void TPickerForm::reopen(const QString &sql, const QVariantMap &params)
{
    picker::reopenList(m_data, sql, params);
}

int TPickerForm::exec()
{
    // This path shows nothing itself, so showEvent() isn't there to clear the choice;
    // answerPicker() clears and sets m_chosen directly.
    if (hasDialogAnswerer())
        return picker::answerPicker(this, m_chosen);
    return QDialog::exec();
}

void TPickerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. The list and its current row must survive that.
    if (event->spontaneous())
        return;
    m_chosen.clear();
    guarded([this] { openList(); });
    codeGrid->setFocus(Qt::OtherFocusReason);
}

void TPickerForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // The next showing reads the list afresh, so the dataset needn't stay open in between.
    // Minimising is spontaneous and leaves it open.
    if (!event->spontaneous() && m_data)
        m_data->close();
}

bool TPickerForm::keyPreview(QObject *watched, QKeyEvent *key)
{
    if (watched == codeGrid && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        choose();
        return true;
    }
    return false;
}

void TPickerForm::choose()
{
    m_chosen.clear();
    // Record numbers start at 1, so a closed or empty list leaves the choice empty. The dialog is
    // accepted all the same, and a caller must test chosen() for emptiness rather than trust the
    // result code.
    if (m_data && m_data->active() && m_data->recNo() > 0)
        m_chosen = m_data->fieldByName(m_resultField).toString();
    // Must follow the reading of the field: accepting hides the window, and hideEvent() closes the
    // dataset.
    accept();
}

void TPickerForm::titleClick(int column)
{
    guarded([this, column] {
        const QString field = m_model->fieldNameOf(column);
        // This return leaves only the guarded block, so the focus goes back to the grid even when
        // there is nothing to sort.
        if (field.isEmpty() || !m_data->active())
            return;
        m_data->setSort(picker::nextSort(m_data->sort(), field));
    });
    codeGrid->setFocus(Qt::OtherFocusReason);
}
