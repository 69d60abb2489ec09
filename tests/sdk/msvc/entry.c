/* The program's entry point where no C runtime provides one. */
#include <windows.h>

int main(void);

void mainCRTStartup(void)
{
    ExitProcess((unsigned int)main());
}
