/* A C host linked against the import library: it must resolve
 * VEXOIoControl from QUORVIX.dll by name. */
int print_system(void);

int main(void) { return print_system() ? 0 : 1; }
