#ifndef ENGINEFIXTURE_H
#define ENGINEFIXTURE_H

#include "../dialogs/DialogFixture.h"

// The dialogs' engine fixture over the plain engine double.
using EngineFixture = BasicDialogFixture<FakeEngine>;

#endif // ENGINEFIXTURE_H
