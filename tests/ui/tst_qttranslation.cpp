// The dialogs Qt itself builds (print, page setup, files) speak Persian with the program: Qt's
// own translation, and the program's for the words it lacks.
#include "locale/qttranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Every text a dialog shows: labels, buttons, group and tab titles, list entries.
QStringList shownTexts(const QWidget *dialog)
{
    QStringList texts;
    for (const QLabel *l : dialog->findChildren<QLabel *>())
        texts << l->text();
    for (const QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
        texts << b->text();
    for (const QGroupBox *g : dialog->findChildren<QGroupBox *>())
        texts << g->title();
    for (const QTabWidget *t : dialog->findChildren<QTabWidget *>())
        for (int i = 0; i < t->count(); ++i)
            texts << t->tabText(i);
    for (const QComboBox *c : dialog->findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i)
            texts << u"[combo "_s + c->objectName() + u"] "_s + c->itemText(i);
    texts << dialog->windowTitle();
    return texts;
}

// The texts among them that hold an English word; paper sizes (their names are the standard's),
// unit symbols ("(mm)") and "PDF" are not counted.
QStringList latinWords(const QWidget *dialog)
{
    static const QRegularExpression word(u"[A-Za-z]{2,}"_s);
    QStringList found;
    for (const QString &text : shownTexts(dialog)) {
        QString rest = text;
        rest.remove(u"PDF"_s);
        rest.remove(QRegularExpression(u"\\([A-Za-z]+\\)"_s));
        if (text.startsWith(u"[combo pageSizeCombo]"_s) || text.startsWith(u"[combo paperSource"_s))
            continue;
        rest.remove(QRegularExpression(u"^\\[combo [A-Za-z]*\\] "_s));
        if (rest.contains(word))
            found << text;
    }
    return found;
}

} // namespace

class TestQtTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(installQtTranslation()); }
    void printDialogInPersian();
};

// The print dialog and the printer's properties it opens: no English word is left but the
// names of paper sizes and of PDF.
void TestQtTranslation::printDialogInPersian()
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList english = latinWords(&dialog);
    auto *properties = dialog.findChild<QAbstractButton *>(u"properties"_s);
    QVERIFY(properties);
    // The properties are a modal dialog of their own: read while it is open, then closed.
    QTimer::singleShot(0, &dialog, [&english] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("QDialog") && !w->inherits("QPrintDialog")) {
                english += latinWords(w);
                static_cast<QDialog *>(w)->reject();
            }
    });
    properties->click();
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u" | "_s)));
}

QTEST_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
