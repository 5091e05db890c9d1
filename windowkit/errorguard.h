#pragma once
// Keeps exceptions out of Qt, whose event and signal code does not let them pass: a handler run
// or connected through the guard shows what it raises in the application's error box and returns.

// Shows the exception being handled in the error box: "Out of memory" for std::bad_alloc, the
// message of any other exception. Only for use inside a catch block.
void ShowCurrentError() noexcept;

// Runs action; whatever it raises ends in the error box.
template <typename Action>
void RunGuarded(Action &&action) noexcept
{
    try {
        action();
    } catch (...) {
        ShowCurrentError();
    }
}

// A slot for connect() that calls (object->*handler)() under RunGuarded; the signal's arguments
// are not passed on.
template <typename Object>
auto Guarded(Object *object, void (Object::*handler)())
{
    return [object, handler] { RunGuarded([object, handler] { (object->*handler)(); }); };
}
