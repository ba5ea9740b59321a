#pragma once

#include "stock/movements.h"
#include "widgets/entrywindow.h"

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
// button bar and the menu that opens printing, voiding, search and the reports. The list is a
// paged one: opening, a filter and a title click read the count and the rows on screen, and a
// save, delete or reference correction updates only the movement it changed.
class TTickdoneform : public TEntryWindow
{
    Q_OBJECT

public:
    explicit TTickdoneform(QWidget *owner = nullptr);
    ~TTickdoneform() override;

    // The list's filter condition with its values as named parameters; empty when no filter
    // is chosen. Typed filter texts are always bound, never written into the SQL.
    struct FilterCondition
    {
        QString where;
        QVariantMap params;
    };
    FilterCondition sqlwhere() const;
    FilterCondition listedFilter; // the filter the list shows

    void opentable(const QString &orderfields);
    void openfiltertable(const FilterCondition &where, const QString &orderfields);
    void ApplyFilter(const QString &orderfields);
    void setfilters();

    void clearedits();
    void filledits();
    void setTickproperty();
    static bool truerange(qint64 fnum, qint64 lnum) { return lnum >= fnum; }

    // The form as the movement recorder reads it.
    MovementForm movementForm() const;
    // The date box's text as typed, unfilled places as blanks ("    /  /  " when empty).
    QString hdateText() const;

    // State of the movement in the form, shared with the recorder and the receipt.
    int artkind = mkEntry;
    qint32 curid = 0;
    QString ordfield;
    // Agency codes of movements that custdb does not hold (their movements are not listed),
    // as read with the filter lists.
    QStringList unlistedAgencies;

    // Controls, named as the window's users and tests know them.
    QMenuBar *MainMenu1 = nullptr;
    QAction *N13 = nullptr;
    QAction *N20 = nullptr;
    QAction *N8 = nullptr;
    QAction *N10 = nullptr;
    QAction *N12 = nullptr;
    QAction *N15 = nullptr;
    QAction *N41 = nullptr; // movement history
    QAction *N42 = nullptr; // history of the picked movement
    QAction *N43 = nullptr; // missing-number report
    QAction *N44 = nullptr; // stock audit
    QAction *N45 = nullptr; // stock overview
    QAction *N46 = nullptr; // ticket ageing
    QAction *N47 = nullptr; // low-stock warnings

    QFrame *Panel1 = nullptr;
    QLineEdit *hdate = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QComboBox *ComboBox3 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button6 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

    QTableView *dbGrid = nullptr;
    QProgressBar *Prog = nullptr;

    QFrame *Panel3 = nullptr;
    QLineEdit *edit1 = nullptr;
    QLineEdit *edit2 = nullptr;
    QLineEdit *edit3 = nullptr;
    QLineEdit *edit4 = nullptr;
    QLineEdit *edit5 = nullptr;
    QLineEdit *edit6 = nullptr;
    QLineEdit *edit7 = nullptr;
    QLineEdit *edit8 = nullptr;
    QLineEdit *edit9 = nullptr;
    QLineEdit *Edit10 = nullptr;
    QComboBox *ComboBox4 = nullptr;
    QPushButton *Button4 = nullptr;

    QFrame *Panel2 = nullptr;
    QPushButton *button1 = nullptr;
    QPushButton *button2 = nullptr;
    QPushButton *button3 = nullptr;

    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusText = nullptr; // what was just done or refused

    TPagedDataSet *DataSet1 = nullptr;

public slots:
    void button1Click();
    void button2Click();
    void button3Click();
    void Button4Click();
    void N13Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;
    void picked() override { filledits(); }

private:
    void buildMenu();
    void openHistory(qint32 artid); // 0: every movement
    void buildTopPanel();
    void buildGrid();
    void buildFormPanel();
    void buildButtonBar();
    void buildKeyFlow();
    void FormShow();

    void edit3Exit();
    void edit4Exit();
    void ComboBox4Exit();
    void ComboBox4Select(int index);
    void fillFromStock();
    void pickAgencyInto(QLineEdit *box, QWidget *next);
    void filterChosen();
    void titleClick(int column);
    void focusTarget(FocusTarget target);
    void locateArtid(qint32 artid);
    // After a write: the movement's own row in the list, the cursor where a reload leaves it.
    void afterWrite(const MovementOutcome &outcome, qint32 artid, bool removed);
    // The receipt of the selected movements, or of the picked one (curid); `reload`: the list
    // is read afresh after the preview.
    void printMovementReceipt(bool selectedRows, bool reload);
    std::function<void(const QString &)> statusEcho();
    void showStatus(const QString &text);
    QStringList formState() const; // the typed boxes and the picked movement

    TDataSetModel *m_model = nullptr;
    bool m_saving = false;
    QElapsedTimer m_saveEnded;
    QStringList m_formAfterSave;
    bool m_shown = false;
};

extern TTickdoneform *Tickdoneform;
