#pragma once

#include "effects/amps/QorVacuumTube.h"

namespace qor
{
// The tube holders of the preamp schematics: one class per tube type and grid source resistance,
// each a transfer table loaded from its built-in resource. Only the 12AX7 at 250 kOhm has a table
// of its own (1524); every other holder, of whatever tube, loads the 68 kOhm 12AX7 curve (1523).
// A holder adds nothing to the table but its identity; the classes share this header because
// they differ by one number each.

class QorTube_12AX7_68k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_12AX7_68k() : QorVacuumTube (resource) {}
};

class QorTube_12AX7_250k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1524;
    QorTube_12AX7_250k() : QorVacuumTube (resource) {}
};

class QorTube_12AU7_68k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_12AU7_68k() : QorVacuumTube (resource) {}
};

class QorTube_12AU7_250k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_12AU7_250k() : QorVacuumTube (resource) {}
};

class QorTube_12AT7_68k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_12AT7_68k() : QorVacuumTube (resource) {}
};

class QorTube_12AT7_250k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_12AT7_250k() : QorVacuumTube (resource) {}
};

class QorTube_6DJ8_68k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_6DJ8_68k() : QorVacuumTube (resource) {}
};

class QorTube_6DJ8_250k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_6DJ8_250k() : QorVacuumTube (resource) {}
};

class QorTube_6C16_68k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_6C16_68k() : QorVacuumTube (resource) {}
};

class QorTube_6C16_250k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_6C16_250k() : QorVacuumTube (resource) {}
};

class QorTube_6V6_68k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_6V6_68k() : QorVacuumTube (resource) {}
};

class QorTube_6V6_250k final : public QorVacuumTube
{
public:
    static constexpr int resource = 1523;
    QorTube_6V6_250k() : QorVacuumTube (resource) {}
};

} // namespace qor
