#pragma once

#include "stock/movements.h"
#include "widgets/entrywindow.h"
#include "widgets/windowcontext.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QVariantMap>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class TPagedDataSet;
class TDataSetModel;

// The operations window: the filterable movement list on top, the movement form below it, the
// button bar and the menu that opens printing, voiding, search and the reports (through its
// context: which window each is, the program layer knows). The list is a paged one: opening, a
// filter and a title click read the count and the rows on screen, and a save, delete or
// reference correction updates only the movement it changed.
//
// One window, one class; its parts are units of their own, each saying at its top what it holds:
// Tickdoneu.cpp (the window), operationsmenu.cpp (the menus), operationslist.cpp (the list, its
// filters and orders), operationsform.cpp (the movement form and its key flow) and
// operationswrites.cpp (save, delete, reference correction, receipt).
class TTickdoneform : public TEntryWindow
{
    Q_OBJECT

public:
    explicit TTickdoneform(const WindowContext &context, QWidget *owner = nullptr);
    ~TTickdoneform() override;

    // The list's filter condition with its values as named parameters; empty when no filter
    // is chosen. Typed filter texts are always bound, never written into the SQL.
    struct FilterCondition
    {
        QString where;
        QVariantMap params;
    };
    FilterCondition listFilter() const;
    FilterCondition shownFilter; // the filter the list shows

    // Reads the list afresh with this filter (none: every movement) in this order, the cursor
    // on its last row.
    void openList(const FilterCondition &where, const QString &order);
    // The same with the filter the boxes choose; a picked movement the list no longer shows is
    // let go.
    void applyFilter(const QString &order);
    // The holder and agency filter lists from the movements, each ending with " " (no filter).
    void fillFilterLists();

    // A new movement: the picked one let go, the boxes emptied, the range boxes open.
    void clearForm();
    // The list's current movement into the form, its range boxes closed.
    void showPickedMovement();
    // The holder and agency boxes open as the kind of movement needs them.
    void enablePartyBoxes();

    // The form as the movement recorder reads it.
    MovementForm movementForm() const;
    // The date box's text as typed, unfilled places as blanks ("    /  /  " when empty).
    QString dateText() const;

    // State of the movement in the form, shared with the recorder and the receipt: its kind
    // (artkind), the picked movement's artid (0 for a new one), and the field the list is
    // ordered by.
    int formKind = mkEntry;
    qint32 pickedArtid = 0;
    QString listOrder;
    // Agency codes of movements that custdb does not hold (their movements are not listed),
    // as read with the filter lists.
    QStringList unlistedAgencies;

    // Controls; each one's objectName, which the window's users and tests know it by, is set
    // where it is made.
    QMenuBar *menus = nullptr;
    QAction *printReceiptAction = nullptr;
    QAction *voidTicketsAction = nullptr;
    QAction *agencyReportAction = nullptr;
    QAction *holderReportAction = nullptr;
    QAction *otherAgenciesAction = nullptr;
    QAction *ticketSearchAction = nullptr;
    QAction *historyAction = nullptr;         // every movement's history
    QAction *movementHistoryAction = nullptr; // the picked movement's
    QAction *missingNumbersAction = nullptr;
    QAction *stockAuditAction = nullptr;
    QAction *overviewAction = nullptr;
    QAction *ageingAction = nullptr;
    QAction *lowStockAction = nullptr;

    QFrame *topPanel = nullptr;
    QLineEdit *dateBox = nullptr; // the movement's date, though it stands above the list
    QComboBox *holderFilterBox = nullptr;
    QComboBox *agencyFilterBox = nullptr;
    QComboBox *kindFilterBox = nullptr;
    QPushButton *clearFilterButton = nullptr;
    QPushButton *refreshFiltersButton = nullptr;
    QPushButton *printReceiptButton = nullptr;
    QPushButton *voidTicketsButton = nullptr;

    QTableView *movementGrid = nullptr;
    QProgressBar *progressBar = nullptr;

    QFrame *formPanel = nullptr;
    QLineEdit *ticketKindBox = nullptr;
    QLineEdit *firstSerialBox = nullptr;
    QLineEdit *countBox = nullptr;
    QLineEdit *lastSerialBox = nullptr;
    QLineEdit *ticketKindNameBox = nullptr; // looked up, not typed, as the other name boxes
    QLineEdit *holderBox = nullptr;
    QLineEdit *agencyBox = nullptr;
    QLineEdit *holderNameBox = nullptr;
    QLineEdit *agencyNameBox = nullptr;
    QLineEdit *referenceBox = nullptr;
    QComboBox *movementKindBox = nullptr;
    QPushButton *correctReferenceButton = nullptr;

    QFrame *buttonBar = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *deleteButton = nullptr;

    QStatusBar *statusBar = nullptr;
    QLabel *statusText = nullptr; // what was just done or refused

    TPagedDataSet *movements = nullptr; // the list

public slots:
    void startNewMovement();
    void saveMovement();
    void deleteMovement();
    void correctReference();
    void printReceipt();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;
    void picked() override { showPickedMovement(); }

private:
    // Texts compared as the stock windows always compared them: ordinally, so an empty text, a
    // blank and "0" all come before any code or number.
    static bool sortsAfter(const QString &text, const QString &than);

    // The window (Tickdoneu.cpp): first showing, status line, focus after an action.
    void firstShow();
    std::function<void(const QString &)> statusEcho();
    void showStatus(const QString &text);
    void focusTarget(FocusTarget target);

    // The menus (operationsmenu.cpp).
    void buildMenu();

    // The list with its filters and orders (operationslist.cpp).
    void buildTopPanel();
    void buildGrid();
    void filterChosen();
    void titleClick(int column);
    void locateArtid(qint32 artid);

    // The movement form with its key flow (operationsform.cpp).
    void buildFormPanel();
    void buildKeyFlow();
    void countLeft();
    void lastSerialLeft();
    void movementKindLeft();
    void movementKindChosen(int index);
    void fillFromStock();
    void pickAgencyInto(QLineEdit *box, QWidget *next);
    QStringList formState() const; // the typed boxes and the picked movement

    // The writes and the receipt (operationswrites.cpp).
    void buildButtonBar();
    // After a write: the movement's own row in the list, the cursor where a reload leaves it.
    void afterWrite(const MovementOutcome &outcome, qint32 artid, bool removed);
    // The receipt of the selected movements, or of the picked one (pickedArtid); `reload`: the
    // list is read afresh after the preview.
    void printReceiptOf(bool selectedRows, bool reload);

    WindowContext m_context;
    TDataSetModel *m_model = nullptr;
    bool m_saving = false;
    QElapsedTimer m_saveEnded;
    QStringList m_formAfterSave;
    bool m_shown = false;
};
