// The sound events of profiles (soundButtonDown and the like), as the
// widgets play them: by name, without a position.
#pragma once

/// Plays the named event when a name is given; nothing for none or "".
void playProfileSound(const char* eventName);
