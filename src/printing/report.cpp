#include "report.h"

TReport::TReport(QObject *parent) : QObject(parent) {}
