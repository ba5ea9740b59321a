/*
 * Tests the model that shows a dataset's records in a Qt item view, and the link that ties the
 * view's selection to the dataset's current record. The tests share one SQLite table of three rows
 * and a dataset that starts closed. They build the model first and open the dataset afterwards, so
 * the model has to pick up the rows from the opening itself. Sorting goes through the model to the
 * dataset, and the new order comes back as a model reset.
 */
#include "support/dbfixture.h"

#include "data/dataset.h"
#include "data/tablemodel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestTableModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function, so a sort or a moved record
    // does not reach the next test.
    void init()
    {
        m_db = std::make_unique<dbtest::TestDatabase>();
        QUILLON_CREATE_TEST_DB(*m_db, u"sqlite"_s, dbtest::TestDatabase::Empty);
        TCommand cmd(m_db->connection());
        QVERIFY_SQL(cmd.executeDirect(
            u"create table kinds (code varchar(5), name varchar(20), total bigint)"_s));
        // Inserted out of code order; the query's order by makes the rows EP 120, IR 12, W5 3,
        // which the row numbers in the tests rely on.
        QVERIFY_SQL(cmd.executeDirect(u"insert into kinds values ('IR', 'ایران ایر', 12), "
                                      "('W5', 'ماهان', 3), ('EP', 'آسمان', 120)"_s));
        m_ds = std::make_unique<TDataSet>(m_db->connection());
        m_ds->setSQL(u"select code, name, total from kinds order by code"_s);
    }
    void cleanup()
    {
        // The dataset works on the database's connection, so it must go first.
        m_ds.reset();
        m_db.reset();
    }

    void showsTheChosenColumns()
    {
        TDataSetModel model(m_ds.get());
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // "NAME" against the field "name": columns find their fields whatever the case.
        model.setColumns({{u"NAME"_s, u"نام"_s, Qt::AlignRight | Qt::AlignVCenter},
                          {u"total"_s, u"تعداد"_s, Qt::AlignCenter}});
        QCOMPARE(model.rowCount(), 0);
        QVERIFY_SQL(m_ds->open());
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"نام"_s);
        QCOMPARE(model.data(model.index(0, 0)).toString(), u"آسمان"_s);
        // Row 2 is W5: the display role gives its total as text, ValueRole the number itself.
        QCOMPARE(model.data(model.index(2, 1)).toString(), u"3"_s);
        QCOMPARE(model.data(model.index(2, 1), TDataSetModel::ValueRole).toLongLong(), 3);
        QCOMPARE(model.data(model.index(1, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
        // Record numbers count from 1, so row 2 is record 3.
        QCOMPARE(model.data(model.index(2, 0), TDataSetModel::RecNoRole).toInt(), 3);

        // Without a column list every field shows under its own name.
        model.setColumns({});
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"total"_s);

        m_ds->close();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY_SQL(m_ds->open());
        QVERIFY_SQL(m_ds->open()); // re-opening an open dataset resets once more
        QCOMPARE(model.rowCount(), 3);
    }

    void titleClickSortsAndKeepsTheCurrentRecord()
    {
        TDataSetModel model(m_ds.get());
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setColumns({{u"code"_s, u"کد"_s}, {u"total"_s, u"تعداد"_s}});
        QVERIFY_SQL(m_ds->open());
        QVERIFY(m_ds->locate(u"code"_s, u"IR"_s));
        // Made after the opening, so that only the sort's reset is counted.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Column 1 counts among the model's two columns: it is total, though total is the query's
        // third field. Sorted as text, the order would be 3, 120, 12.
        model.sort(1, Qt::DescendingOrder);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(m_ds->sort(), u"total DESC"_s);
        const QStringList codes = {model.data(model.index(0, 0)).toString(),
                                   model.data(model.index(1, 0)).toString(),
                                   model.data(model.index(2, 0)).toString()};
        QCOMPARE(codes, (QStringList{u"EP"_s, u"IR"_s, u"W5"_s})); // 120, 12, 3 as numbers
        QCOMPARE(model.currentRow(), 1);
        QCOMPARE(m_ds->fieldByName(u"code"_s).toString(), u"IR"_s);
        // The record number follows the shown order (row colours stay striped).
        QCOMPARE(model.data(model.index(0, 0), TDataSetModel::RecNoRole).toInt(), 1);
    }

    void selectionAndCurrentRecordFollowEachOther()
    {
        TDataSetModel model(m_ds.get());
        QItemSelectionModel selection(&model);
        TDataSetSelectionLink link(&model, &selection);
        QVERIFY_SQL(m_ds->open());
        QCOMPARE(selection.currentIndex().row(), 0);

        // Any cell of a row moves the record: row 2 gives record 3.
        selection.setCurrentIndex(model.index(2, 1),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(m_ds->recNo(), 3);

        m_ds->first();
        QCOMPARE(selection.currentIndex().row(), 0);
        QVERIFY(selection.isRowSelected(0, {}));
        QVERIFY(!selection.isRowSelected(2, {}));

        model.sort(0, Qt::DescendingOrder); // the first record, "EP", is now the last row
        // The selection follows the record to its new row instead of staying on row 0.
        QCOMPARE(selection.currentIndex().row(), 2);
        QCOMPARE(model.data(selection.currentIndex()).toString(), u"EP"_s);
    }

private:
    std::unique_ptr<dbtest::TestDatabase> m_db;
    std::unique_ptr<TDataSet> m_ds;
};

QTEST_GUILESS_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
