// Buttons whose commands are still being built: present, doing nothing yet.
#include "app/Form1.h"

namespace strandel {

void Form1::PushButton15_Click() {}  // #6
// The bodies of PushButton1, PushButton5, PushButton21, PushButton14, PushButton3 and PushButton11
// are empty, so a click on any of these buttons runs no step, reports nothing and leaves the
// window's state as it was.
void Form1::PushButton1_Click() {}   // #3
void Form1::PushButton5_Click() {}   // #3
void Form1::PushButton21_Click() {}  // #3
void Form1::PushButton14_Click() {}  // #3
void Form1::PushButton3_Click() {}   // #3
void Form1::PushButton11_Click() {}  // #3
void Form1::PushButton6_Click() {}   // #7
void Form1::PushButton12_Click() {}  // #7
void Form1::PushButton18_Click() {}  // #7
void Form1::PushButton9_Click() {}   // #7
void Form1::PushButton19_Click() {}  // #7
void Form1::PushButton20_Click() {}  // #7
void Form1::PushButton23_Click() {}  // #8

}  // namespace strandel
