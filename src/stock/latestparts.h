#pragma once

#include <QtGlobal>

#include <vector>

// Where each movement is the last: the serials of its range that no later movement of its kind
// covers. A ticket's serialid names the latest movement of its kind whose range covers it, so
// in a sound stock a movement is named by exactly as many tickets as its latest part holds
// serials; the audit compares the two, movement by movement, without reading any ticket twice.
//
// Later means a larger artid. Movements of one kind are given with a small number for the kind
// (movements of different kinds never cover one another) and their range, both ends inclusive.
struct CoveringRange
{
    int kind = 0;
    qint64 first = 0;
    qint64 last = 0; // below first: the range covers nothing
    qint32 artid = 0;
};

// For every movement, in the order given, the number of serials of its range where it is the
// latest movement covering them (where two share an artid, the first given gets the serials). One
// sort and one sweep over the ranges' ends: O(n log n) for n movements, whatever the serials.
std::vector<qint64> latestPartSizes(const std::vector<CoveringRange> &movements);
