// Process entry of the host.
// Temporary: until the start-up sequence exists, the program only announces itself.
#include <stdio.h>

int main(int argc, char *argv[]) {
	(void)argc;
	(void)argv;
	printf("Tavrion %s\n", TAVRION_VERSION);
	return 0;
}
