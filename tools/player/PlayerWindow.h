#pragma once

#include <QWidget>

#include "PlayerArgument.h"

namespace lumio::player {

// A small window that lists the fields of one hand-off.
class PlayerWindow : public QWidget {
    Q_OBJECT
public:
    explicit PlayerWindow(const HandOff& handOff, QWidget* parent = nullptr);
};

}  // namespace lumio::player
