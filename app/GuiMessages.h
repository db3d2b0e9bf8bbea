#pragma once
/// @file GuiMessages.h
/// @brief The program's own typed messages live beside the panes that send
/// and hear most of them (panes/GuiMessages.h), below the application layer.

#include "panes/GuiMessages.h"
