#pragma once
/// @file AppStateEvents.h
/// @brief The events of the application state machine. Each lives on the
/// stack of its sender and is processed before the sender goes on; an event
/// with a path holds its own copy.

#include "foundation/CStringU.h"

#include <boost/statechart/event.hpp>

namespace qor::gui {

/// @brief Start-up is done and no file is open (sent once, at start-up).
struct TOpenedWithoutLibDefsEvent : boost::statechart::event<TOpenedWithoutLibDefsEvent> {};

/// @brief The model begins to open the library definition file at path.
struct TLoadLibDefsEvent : boost::statechart::event<TLoadLibDefsEvent> {
    explicit TLoadLibDefsEvent(CStringU path) : path(std::move(path)) {}
    CStringU path;
};

/// @brief The model finished opening a file, successfully or not.
struct TFinishedLoadLibDefsEvent : boost::statechart::event<TFinishedLoadLibDefsEvent> {};

/// @brief The model begins to create a new file at path (folder and name joined).
struct TNewLibDefsRequestedEvent : boost::statechart::event<TNewLibDefsRequestedEvent> {
    explicit TNewLibDefsRequestedEvent(CStringU path) : path(std::move(path)) {}
    CStringU path;
};

/// @brief Creating the new file failed.
struct TNewLibDefsFailedEvent : boost::statechart::event<TNewLibDefsFailedEvent> {};

/// @brief The new file was created and its open command has run.
struct TNewLibDefsReadyEvent : boost::statechart::event<TNewLibDefsReadyEvent> {};

} // namespace qor::gui
