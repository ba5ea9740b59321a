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

TPickerForm::TPickerForm(QWidget *parent, QString &result, const QString &resultField,
                         const QString &datasetName, const QList<TDataColumn> &columns,
                         const QList<int> &widths)
    : TListWindow(parent), m_result(result), m_resultField(resultField), m_datasetName(datasetName),
      m_columns(columns), m_widths(widths)
{
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPixelSize(15);
    setFont(tahoma);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    DBGrid = picker::makeGrid(this);
    connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { titleClick(section); });
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { choose(); });
    bindList();

    auto *bottom = new QFrame(this);
    bottom->setObjectName(u"Panel2"_s);
    bottom->setFrameShape(QFrame::StyledPanel);
    auto *buttonRow = new QHBoxLayout(bottom);
    buttonRow->setContentsMargins(6, 6, 6, 6);
    Button1 = new QPushButton(u"انتخاب"_s, bottom);
    Button1->setObjectName(u"Button1"_s);
    Button2 = new QPushButton(u"انصراف"_s, bottom);
    Button2->setObjectName(u"Button2"_s);
    Button2->setAutoDefault(false);
    for (QPushButton *button : {Button1, Button2})
        button->setMinimumWidth(100);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button1);
    buttonRow->addSpacing(12);
    buttonRow->addWidget(Button2);
    buttonRow->addStretch(1);
    connect(Button1, &QPushButton::clicked, this, [this] { choose(); });
    connect(Button2, &QPushButton::clicked, this, [this] {
        m_result.clear();
        reject();
    });

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(4);
    m_layout->addWidget(DBGrid, 1);
    m_layout->addWidget(bottom);
}

void TPickerForm::setTopPanel(QWidget *panel)
{
    m_layout->insertWidget(0, panel);
}

void TPickerForm::bindList()
{
    picker::bindList(this, DBGrid, m_data, m_model, m_datasetName, m_columns, m_widths);
}

void TPickerForm::reopen(const QString &sql, const QVariantMap &params)
{
    // A data module made after the window (a new run of the tests) brings a list of its own.
    bindList();
    picker::reopenList(m_data, sql, params);
}

int TPickerForm::exec()
{
    if (hasDialogAnswerer())
        return picker::answerPicker(this, m_result);
    return QDialog::exec();
}

void TPickerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    m_result.clear();
    guarded([this] { openList(); });
    DBGrid->setFocus(Qt::OtherFocusReason);
}

void TPickerForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous() && m_data)
        m_data->close();
}

bool TPickerForm::keyPreview(QObject *watched, QKeyEvent *key)
{
    if (watched == DBGrid && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        choose();
        return true;
    }
    return false;
}

void TPickerForm::choose()
{
    m_result.clear();
    if (m_data && m_data->active() && m_data->recNo() > 0)
        m_result = m_data->fieldByName(m_resultField).toString();
    accept();
}

void TPickerForm::titleClick(int column)
{
    guarded([this, column] {
        const QString field = m_model->fieldNameOf(column);
        if (field.isEmpty() || !m_data->active())
            return;
        m_data->setSort(picker::nextSort(m_data->sort(), field));
    });
    DBGrid->setFocus(Qt::OtherFocusReason);
}
