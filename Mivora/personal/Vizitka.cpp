/*
 * Vizitka::precti returns an empty list for any content and limit.
 */
#include "Vizitka.h"

std::vector<Vizitka> Vizitka::precti(const QByteArray &, std::size_t) { return {}; }
