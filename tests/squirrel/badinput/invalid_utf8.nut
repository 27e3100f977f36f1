// a byte that cannot start UTF-8 reads as one character of its own
print("aÿb".len() + " " + "xÃ".len() + "\n")
