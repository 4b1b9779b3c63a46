#pragma once

#include <QIcon>
#include <QString>

namespace tavelo {

// The icon of the program an entry was copied from, from its desktop entry
// (else the icon theme's icon of that name); a null icon when there is none.
// Looked up once per program and kept for the run.
QIcon programIcon(const QString &program);

} // namespace tavelo
