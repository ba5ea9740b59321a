// The operations window's writes: the button bar (new, save, delete), the reference
// correction, what the list shows after a write (the movement's own row only), and the receipt
// of the picked or selected movements.
#include "stock/Tickdoneu.h"

#include "base/datau.h"
#include "data/pageddataset.h"
#include "printing/report.h"
#include "printing/reportpreview.h"
#include "stock/receipt.h"
#include "widgets/dialogprompt.h"
#include "widgets/formboxes.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;

void TTickdoneform::buildButtonBar()
{
    buttonBar = formboxes::makeButtonBar(u"Panel2"_s, this);
    addButton = formboxes::addButton(buttonBar, u"اضافه"_s, u"button1"_s);
    saveButton = formboxes::addButton(buttonBar, u"ذخيره"_s, u"button2"_s);
    deleteButton = formboxes::addButton(buttonBar, u"حذف"_s, u"button3"_s);
    connect(addButton, &QPushButton::clicked, this, &TTickdoneform::startNewMovement);
    connect(saveButton, &QPushButton::clicked, this, &TTickdoneform::saveMovement);
    connect(deleteButton, &QPushButton::clicked, this, &TTickdoneform::deleteMovement);
}

// ---------------------------------------------------------------------------------------------
// Save, delete, correct reference

void TTickdoneform::startNewMovement()
{
    showStatus({});
    clearForm();
    dateBox->setFocus(Qt::TabFocusReason);
}

void TTickdoneform::saveMovement()
{
    // A click queued while the save ran, or the second click of a double click, would save the
    // form the first one left: it is ignored while the form is as that save left it.
    if (m_saving ||
        (m_saveEnded.isValid() && m_saveEnded.elapsed() < QApplication::doubleClickInterval() &&
         formState() == m_formAfterSave))
        return;
    m_saving = true;
    showStatus({}); // what the last action said is not this one's
    const auto ended = qScopeGuard([this] {
        m_saving = false;
        m_saveEnded.start();
        m_formAfterSave = formState();
    });
    guarded([this] {
        MovementOutcome outcome;
        const MovementForm form = movementForm();
        {
            BusyCursor busy;
            DisabledWhile saving(saveButton);
            EchoingPrompt prompt(m_context.prompt(), statusEcho());
            MovementRecorder recorder(m_context.connection(), m_context.session(), prompt,
                                      formboxes::progressOf(progressBar));
            outcome = recorder.save(form);
            progressBar->hide();
            if (outcome.printReceipt) {
                clearForm();
                pickedArtid = outcome.artid;
                busy.release();
                // The receipt is the new movement's, whatever rows the list had selected; a
                // failed print still ends in a cleared form and the new row listed.
                guarded([this] { printReceiptOf(false, false); });
            }
        }
        if (outcome.clearForm)
            clearForm();
        afterWrite(outcome, outcome.artid, false);
        if (outcome.written)
            if (const MovementKindInfo *kind = movementKind(form.artkind))
                showStatus(kind->doneMessage.arg(form.count.trimmed()));
        if (!outcome.status.isEmpty())
            showStatus(outcome.status);
        focusTarget(outcome.focus);
    });
}

void TTickdoneform::deleteMovement()
{
    showStatus({});
    guarded([this] {
        MovementOutcome outcome;
        {
            DisabledWhile deleting(buttonBar);
            EchoingPrompt prompt(m_context.prompt(), statusEcho());
            MovementRecorder recorder(m_context.connection(), m_context.session(), prompt,
                                      formboxes::progressOf(progressBar));
            MovementForm picked = movementForm();
            const MovementForm listed = listedMovement(*movements);
            if (listed.pickedArtid == picked.pickedArtid)
                picked.pickedDate = listed.pickedDate; // the date box is not the movement's
            outcome = recorder.remove(picked);
            progressBar->hide();
        }
        if (outcome.clearForm)
            clearForm();
        afterWrite(outcome, outcome.artid, true);
        if (outcome.written)
            showStatus(u"حرکت حذف شد"_s);
        if (!outcome.status.isEmpty())
            showStatus(outcome.status);
        focusTarget(outcome.focus);
    });
}

void TTickdoneform::correctReference()
{
    showStatus({});
    guarded([this] {
        const MovementForm listed = listedMovement(*movements);
        const qint32 artid = listed.pickedArtid;
        EchoingPrompt prompt(m_context.prompt(), statusEcho());
        MovementRecorder recorder(m_context.connection(), m_context.session(), prompt,
                                  formboxes::progressOf(progressBar));
        const MovementOutcome outcome = recorder.correctReference(listed, referenceBox->text());
        const qint32 target = outcome.artid > 0 ? outcome.artid : artid;
        if (outcome.clearForm)
            clearForm();
        afterWrite(outcome, target, false);
        if (outcome.written)
            showStatus(u"عطف حرکت اصلاح شد"_s);
        if (!outcome.status.isEmpty())
            showStatus(outcome.status);
        if (outcome.locateArtid)
            locateArtid(target);
        focusTarget(outcome.focus);
    });
}

void TTickdoneform::afterWrite(const MovementOutcome &outcome, qint32 artid, bool removed)
{
    if (!outcome.written) {
        if (outcome.reloadList)
            applyFilter(listOrder);
        return;
    }
    // Only the movement written changes in the list; the cursor goes to the last row, as a
    // reload of the list leaves it.
    BusyCursor busy;
    const QVariantMap key{{u"artid"_s, artid}};
    if (removed) {
        movements->rowRemoved(key);
        movements->last();
    } else if (outcome.locateArtid) {
        movements->rowUpdated(key);
    } else {
        movements->rowInserted(key);
        movements->last();
    }
}

// ---------------------------------------------------------------------------------------------
// Receipt

void TTickdoneform::printReceipt()
{
    showStatus({});
    guarded([this] { printReceiptOf(true, true); });
}

void TTickdoneform::printReceiptOf(bool selectedRows, bool reload)
{
    ReceiptRequest request;
    if (selectedRows && movements->active()) {
        QList<int> rows;
        for (const QModelIndex &index : movementGrid->selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        const int artidField = movements->fieldIndex(u"artid"_s);
        for (int row : rows)
            request.selectedArtids.append(movements->value(row, artidField).toInt());
    }
    request.pickedArtid = pickedArtid;
    request.artkind = formKind;
    request.date = dateText();
    request.kindFilterIndex = kindFilterBox->currentIndex();
    // A party filter counts as chosen exactly when it narrows the list (as listFilter reads it).
    request.noHolderFilter = !sortsAfter(holderFilterBox->currentText(), u" "_s);
    request.noAgencyFilter = !sortsAfter(agencyFilterBox->currentText(), u" "_s);

    const bool printed =
        ::printReceipt(m_context.data(), m_context.session(), request, m_context.prompt(),
                       [this](TReport &report) { ShowReport(report, this); });
    if (!printed || !reload)
        return;
    const qint32 picked = pickedArtid;
    movements->refresh();
    locateArtid(picked);
    movementGrid->setFocus(Qt::TabFocusReason);
}
