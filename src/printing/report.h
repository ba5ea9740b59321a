#pragma once

#include <QObject>

// The report component: loads a template from the "Reports" folder, offers datasets under
// their names, fills named objects and renders the document.
class TReport : public QObject
{
    Q_OBJECT

public:
    explicit TReport(QObject *parent = nullptr);
};
