#include "locale/qttranslation.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

// The words of Qt's print dialogs that Qt's own Persian translation leaves in English, in the
// dialogs' own style (Persian yeh and kaf, as Qt's translation writes them).
class OwnPrintWords : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText || !isPrintContext(context))
            return {};
        static const QHash<QString, QString> words{
            {u"Double Sided Printing"_s, u"چاپ دو رو"_s},
            {u"Off"_s, u"یک رو"_s},
            {u"Long side binding"_s, u"صحافی از لبهٔ بلند"_s},
            {u"Short side binding"_s, u"صحافی از لبهٔ کوتاه"_s},
            {u"Pages"_s, u"صفحات"_s},
            {u"Advanced"_s, u"پیشرفته"_s},
            {u"There are conflicts in some options. Please fix them."_s,
             u"برخی گزینه‌ها با هم سازگار نیستند؛ لطفاً آن‌ها را اصلاح کنید."_s},
        };
        return words.value(QString::fromUtf8(sourceText));
    }

private:
    static bool isPrintContext(const char *context)
    {
        const QByteArrayView c(context);
        return c.startsWith("QPrint") || c.startsWith("QUnixPrint") || c.startsWith("QPageSetup") ||
               c.startsWith("QCupsJobWidget");
    }
};

} // namespace

bool installQtTranslation()
{
    // One for the whole run, owned by the application.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Persian, QLocale::Iran), u"qtbase"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    // Installed after Qt's, so asked first: it answers only for the words Qt's lacks.
    QCoreApplication::installTranslator(new OwnPrintWords(QCoreApplication::instance()));
    return true;
}
