// Buttons whose commands are still being built: present, doing nothing yet.
#include "app/Form1.h"

namespace strandel {

void Form1::PushButton4_Click() {}   // #5
void Form1::PushButton15_Click() {}  // #6

}  // namespace strandel
