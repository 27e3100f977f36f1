print("utf-8 with mark " + "été".len() + "\n")
