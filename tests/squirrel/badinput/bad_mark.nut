ï»print("x")
